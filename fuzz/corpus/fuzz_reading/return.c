/* A single return statement that ends in a semicolon. */
return 0;
