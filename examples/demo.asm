* DEMO.ASM - a first program for a 68HC11 board.
*
* Sends a greeting on the serial line (SCI, 9600 baud with an 8 MHz
* crystal), then toggles bit 6 of port A for ever, about seven times a
* second - put a LED on PA6 to watch it.
*
* Numbers are hexadecimal unless written otherwise: $ or H for
* hexadecimal, ! or T for decimal, % or Q for binary.

REGS     EQU  $1000          ; on-chip register block
PORTA    EQU  $00            ; port A data, offset into the block
BAUD     EQU  $2B            ; SCI baud rate control
SCCR2    EQU  $2D            ; SCI control 2
SCSR     EQU  $2E            ; SCI status
SCDR     EQU  $2F            ; SCI data
TDRE     EQU  %10000000      ; SCSR: transmit data register empty
LED      EQU  %01000000      ; PA6
TICKS    EQU  !20000         ; delay loop count, 7 E cycles each

         ORG  $E000
START    LDS  #$00FF         ; stack at the top of internal RAM
         LDX  #REGS
         LDAA #$30           ; 9600 baud at E = 2 MHz
         STAA BAUD,X
         LDAA #$08           ; transmitter on
         STAA SCCR2,X
         LDY  #GREETING
         BSR  SENDTEXT

BLINK    LDAA PORTA,X        ; toggle the LED bit
         EORA #LED
         STAA PORTA,X
         BSR  DELAY
         BRA  BLINK

* SENDTEXT - sends the bytes at Y up to a 0 byte.  X = REGS.
SENDTEXT LDAA 0,Y
         BEQ  SENT
WAITTX   BRCLR SCSR,X,TDRE,WAITTX
         STAA SCDR,X
         INY
         BRA  SENDTEXT
SENT     RTS

* DELAY - waits TICKS times 7 E cycles (70 ms at 2 MHz).  Keeps X.
DELAY    PSHY
         LDY  #TICKS
DELAY1   DEY
         BNE  DELAY1
         PULY
         RTS

GREETING FCB  'VORN demo',$0D,$0A,0

         ORG  $FFFE          ; reset vector
         FDB  START
         END
