// Stands in for a system tool and fails as reg.exe does when a change is refused; planted where a
// lookup would find it first, it also says on standard error that it ran.
#include <cstdio>

int main() {
  std::fputs("a planted tool ran\n", stderr);
  return 1;
}
