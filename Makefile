# Thin wrapper over CMake.  `make run` and `make test` install what is
# missing (Debian packages), build, and then start the workbench or run
# every test. Running needs only the compiler and the terminfo headers;
# the test tools come with `make test`.

BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
JOBS       ?= $(shell nproc)
CTEST_JOBS ?= $(JOBS)

RUN_PACKAGES  = g++ make cmake pkg-config libncurses-dev
TEST_PACKAGES = $(RUN_PACKAGES) libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev \
                tmux binutils-m68hc1x srecord

PREFIX     ?= /usr/local

# Set by `make test`: the configuration then fails without GoogleTest
# instead of building no tests.
REQUIRE_TESTS ?= OFF

# Test files whose names contain "tsan" are the ThreadSanitizer stage's
# tests; the stage is skipped while there are none.
TSAN_TESTS   = $(wildcard src/*/*tsan*_test.cc)
TSAN_TARGETS = $(sort $(foreach f,$(TSAN_TESTS),$(word 2,$(subst /, ,$(f)))_tsan_tests))

.PHONY: all setup setup-run setup-test build run install test test-asan test-tsan fuzz bench clean

all: build

# Installs the packages of $(1) that are missing.
define install_missing
	@missing=""; \
	for p in $(1); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then SUDO=""; \
	  elif command -v sudo >/dev/null 2>&1; then SUDO="sudo"; \
	  else echo "Missing packages. Install them with:"; \
	       echo "  apt-get install -y$$missing"; exit 1; fi; \
	  echo "Installing:$$missing"; \
	  $$SUDO apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq$$missing; \
	fi
endef

setup: setup-run

setup-run:
	$(call install_missing,$(RUN_PACKAGES))

setup-test:
	$(call install_missing,$(TEST_PACKAGES))

build: setup-run
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_REQUIRE_TESTS=$(REQUIRE_TESTS)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/vorn examples/demo.asm

# The program, EDHELP.HLP and the manual page under $(PREFIX), from a
# finished build (so that `sudo make install` builds nothing as root).
install:
	@test -x $(BUILD)/vorn || { echo "Nothing built yet: run make build first."; exit 1; }
	cmake --install $(BUILD) --prefix $(PREFIX)

# The sanitizer builds and the fuzz run come first, so that the closing
# lines are the summary of the plain build's test run.
test: setup-test
	$(MAKE) --no-print-directory build REQUIRE_TESTS=ON
	$(MAKE) --no-print-directory test-asan test-tsan
	$(MAKE) --no-print-directory fuzz-run
	cd $(BUILD) && ctest --output-on-failure -j $(CTEST_JOBS)

test-asan: setup-test
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVORN_SANITIZE=ON -DVORN_BENCH=OFF -DVORN_REQUIRE_TESTS=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(CTEST_JOBS)

# Only the tests of the *tsan*_test.cc files (the serial line's threads)
# are built and run under ThreadSanitizer.
test-tsan: setup-test
ifeq ($(strip $(TSAN_TESTS)),)
	@echo "ThreadSanitizer stage skipped: no test file with tsan in its name under src/"
else
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVORN_TSAN=ON -DVORN_BENCH=OFF -DVORN_REQUIRE_TESTS=ON
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target $(TSAN_TARGETS)
	cd $(TSAN_BUILD) && ctest --output-on-failure -L tsan
endif

fuzz: setup-test
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug \
	  -DVORN_FUZZ=ON -DVORN_SANITIZE=ON -DVORN_BENCH=OFF
	cmake --build build-fuzz -j $(JOBS)

# Bounded runs of the assembler's fuzz targets (AddressSanitizer and
# UndefinedBehaviorSanitizer), FUZZ_TIME seconds each, seeded with the
# listing fixtures: assemble_fuzz assembles with every option on,
# assemble_modes_fuzz checks that a run with a listing and one without give
# the same outcome and object file. A crash, hang, leak or difference fails
# the target and leaves the input in $(FUZZ_BUILD)/.
FUZZ_TIME    ?= 30
FUZZ_BUILD   ?= build-fuzz
FUZZ_TARGETS  = assemble_fuzz assemble_modes_fuzz
.PHONY: fuzz-run
fuzz-run: setup-test
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=Debug \
	  -DVORN_FUZZ=ON -DVORN_SANITIZE=ON -DVORN_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) $(addprefix --target ,$(FUZZ_TARGETS))
	@for target in $(FUZZ_TARGETS); do \
	  corpus=$$(mktemp -d) && cp src/asm/testdata/*.ASM $$corpus/ && \
	  ./$(FUZZ_BUILD)/src/asm/$$target -max_total_time=$(FUZZ_TIME) -timeout=10 \
	    -max_len=4096 -dict=src/asm/assemble_fuzz.dict \
	    -artifact_prefix=$(CURDIR)/$(FUZZ_BUILD)/ $$corpus > $(FUZZ_BUILD)/$$target.log 2>&1; \
	  status=$$?; rm -rf $$corpus; \
	  if [ $$status -ne 0 ]; then tail -n 60 $(FUZZ_BUILD)/$$target.log; exit $$status; fi; \
	  echo "$$target: $$(tail -n 1 $(FUZZ_BUILD)/$$target.log)"; \
	done

bench: setup-test
	$(MAKE) --no-print-directory build

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) build-fuzz
