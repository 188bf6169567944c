/* A valid statement, then an if whose condition is a name, not a constant. */
return 1
if (x) return 2
