// Entry point of the game; the application wiring lives in app/.
int main() { return 0; }
