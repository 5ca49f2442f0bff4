 HEADER 'Wrapping: a header longer than the page width is wrapped on the first page only, not later'
 LDAA #$01 ; this comment makes the listed line exactly one hundred characters
; xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx
 NOP
 PAGE
 NOP
