int main(void) {
    if (1 return 2;
    int x
}
