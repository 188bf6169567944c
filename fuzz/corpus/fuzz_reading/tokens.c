/* A small function that uses all five keywords and all five punctuation characters. */
int main(void) {
    if (1) return 42;
    else return 007;
}
