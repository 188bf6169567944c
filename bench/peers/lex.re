/* The token listing of `minicc --lex FILE` as an re2c scanner over the whole
   file in memory, with a NUL sentinel and bounds checks (a NUL inside the
   file is an invalid byte, not the end). Byte-identical standard output and
   the same exit status; output through stdio, fully buffered. */
#include <stdio.h>
#include <stdlib.h>

#define EMIT(name) fwrite(name "\n", 1, sizeof(name), stdout)

static int lex(const unsigned char* buf, long size) {
    const unsigned char* YYCURSOR = buf;
    const unsigned char* YYLIMIT = buf + size;
    const unsigned char* YYMARKER;
    const unsigned char* YYCTXMARKER;
    (void)YYMARKER;
    for (;;) {
        /*!re2c
            re2c:define:YYCTYPE = "unsigned char";
            re2c:yyfill:enable = 0;
            re2c:eof = 0;

            [ \t\r\n]+                  { continue; }
            "int"                       { EMIT("TOKEN_INT"); continue; }
            "void"                      { EMIT("TOKEN_VOID"); continue; }
            "return"                    { EMIT("TOKEN_RETURN"); continue; }
            "if"                        { EMIT("TOKEN_IF"); continue; }
            "else"                      { EMIT("TOKEN_ELSE"); continue; }
            [A-Za-z_][A-Za-z0-9_]*      { EMIT("TOKEN_IDENTIFIER"); continue; }
            [0-9]+ / [A-Za-z_]          { EMIT("TOKEN_INVALID"); return 1; }
            [0-9]+                      { EMIT("TOKEN_CONSTANT"); continue; }
            "("                         { EMIT("TOKEN_LPAREN"); continue; }
            ")"                         { EMIT("TOKEN_RPAREN"); continue; }
            "{"                         { EMIT("TOKEN_LBRACE"); continue; }
            "}"                         { EMIT("TOKEN_RBRACE"); continue; }
            ";"                         { EMIT("TOKEN_SEMICOLON"); continue; }
            $                           { EMIT("TOKEN_EOF"); return 0; }
            *                           { EMIT("TOKEN_INVALID"); return 1; }
        */
    }
}

static char out_buffer[1 << 16];

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s --lex FILE\n", argv[0]);
        return 1;
    }
    FILE* file = fopen(argv[2], "rb");
    if (!file) {
        perror(argv[2]);
        return 1;
    }
    fseek(file, 0, SEEK_END);
    long size = ftell(file);
    fseek(file, 0, SEEK_SET);
    /* One byte more for the sentinel. */
    unsigned char* buf = (unsigned char*)malloc(size + 1);
    if (!buf || fread(buf, 1, size, file) != (size_t)size) {
        perror(argv[2]);
        return 1;
    }
    fclose(file);
    buf[size] = 0;
    setvbuf(stdout, out_buffer, _IOFBF, sizeof out_buffer);
    return lex(buf, size);
}
