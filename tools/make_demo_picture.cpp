// Writes the demo show's picture as a GIF: make-demo-picture OUTPUT.gif
#include <sys/stat.h>

#include <cstdio>

#include "tools/demo_picture.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: make-demo-picture OUTPUT.gif\n");
    return 1;
  }
  showwriter::Bytes gif = showtool::EncodePlayerGif(showtool::DrawDemoPicture());
  if (gif.empty() || !showwriter::WriteFileAtomically(argv[1], gif, 0644)) {
    fprintf(stderr, "make-demo-picture: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
