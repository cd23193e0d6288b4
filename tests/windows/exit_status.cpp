// Stands in for the configuration program in the switch tests: its exit
// code is what the saver must pass on.
int main() { return 7; }
