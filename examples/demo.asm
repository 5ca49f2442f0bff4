* DEMO.ASM - a first 68HC11 program.
*
* Sends a greeting on the SCI (9600 baud with an
* 8 MHz crystal), then blinks a LED on PA6.
*
* Numbers are hexadecimal unless marked:
* $ or H hex, ! or T decimal, % or Q binary.

REGS     EQU  $1000      ; register block
PORTA    EQU  $00        ; port A data
BAUD     EQU  $2B        ; SCI baud rate
SCCR2    EQU  $2D        ; SCI control 2
SCSR     EQU  $2E        ; SCI status
SCDR     EQU  $2F        ; SCI data
TDRE     EQU  %10000000  ; transmitter empty
LED      EQU  %01000000  ; PA6
TICKS    EQU  !20000     ; 7 E cycles each

         ORG  $E000
START    LDS  #$00FF     ; top of internal RAM
         LDX  #REGS
         LDAA #$30       ; 9600 baud, E = 2 MHz
         STAA BAUD,X
         LDAA #$08       ; transmitter on
         STAA SCCR2,X
         LDY  #GREETING
         BSR  SENDTEXT

BLINK    LDAA PORTA,X    ; toggle the LED
         EORA #LED
         STAA PORTA,X
         BSR  DELAY
         BRA  BLINK

* SENDTEXT: sends the bytes at Y up to a 0.
SENDTEXT LDAA 0,Y
         BEQ  SENT
WAITTX   BRCLR SCSR,X,TDRE,WAITTX
         STAA SCDR,X
         INY
         BRA  SENDTEXT
SENT     RTS

* DELAY: about 70 ms at 2 MHz.  Keeps X.
DELAY    PSHY
         LDY  #TICKS
DELAY1   DEY
         BNE  DELAY1
         PULY
         RTS

GREETING FCB  'VORN demo',$0D,$0A,0

         ORG  $FFFE      ; reset vector
         FDB  START
         END
