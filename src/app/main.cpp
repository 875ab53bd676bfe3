// Entry point of the program. Until the frame is built it starts and exits cleanly.
int main(int, char**) {
    return 0;
}
