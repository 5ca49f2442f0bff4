 HEADER 'Wrapping: lines longer than the page width continue on the next line'
 LDAA #$01 ; this comment makes the listed line exactly one hundred characters
; xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx
 NOP
