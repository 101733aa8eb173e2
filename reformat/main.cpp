#include "reformat/run.h"

// Arguments are ignored: the two answers typed at the console are the only settings.
int main() {
  return reformat::Run();
}
