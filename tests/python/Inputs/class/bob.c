/* A misspelled return keyword, then an if whose condition lacks parentheses. */
retrun 1
if 2 return 3
