/* A lone return statement with its semicolon and no function around it. */
return 0;
