; included
SUB LDAA #1
 RTS
