/* A declaration with an initializer, whose = the reference lexer calls invalid. */
int x = 1;
