#include <cstdio>

int main() {
  std::fputs("quiverlen: the board window is not built yet; only the board storage exists so far\n", stderr);
  return 1;
}
