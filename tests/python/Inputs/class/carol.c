/* Statements with C punctuation: a semicolon, then braces around a branch. */
return 1;
if (1) { return 2 }
