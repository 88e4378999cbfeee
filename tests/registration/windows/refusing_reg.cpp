// Stands in for reg.exe and fails as it does when a change is refused.
int main() { return 1; }
