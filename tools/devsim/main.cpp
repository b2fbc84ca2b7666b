// devsim: plays the devices on the other end of a line (see devsim --help).
#include <cstdio>

int main(int argc, char** argv) {
  (void)argc; (void)argv;
  std::puts("devsim: no devices yet");
  return 0;
}
