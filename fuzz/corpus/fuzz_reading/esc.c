return 1
if (2) [2J]0;pwned return 3
