/* A single return of a constant, followed by a semicolon. */
return 0;
