// Peer of the player's start-up: a program that does nothing, linked with the same libraries.
int main() { return 0; }
