/* A stray semicolon stands where a statement should start, between valid statements. */
return 1
if (2) return 3
;
return 4
