/* Nested and chained ifs, and a constant too large for 64 bits. */
return 0
if (1) return 2
if (1) return 2 else return 3
if (1) if (2) return 3 else return 4
if (1) return 2 else if (3) return 4 else return 5
return 000123456789012345678901234567890
