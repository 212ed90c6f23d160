// Peer of the 1080p present: the least a client can do for it. It draws on the root window of a
// 1920 x 1080 screen (as a display mode started with -root) through one MIT-SHM image: the bars
// written and the whole image put once; then each frame the best loop (best_loop.h) with one palette
// entry changed, the picture's rectangle put and waited for (XSync: the image is rewritten next), and
// a sleep to the frame's due time, one period after the last. It ends after the frames its argument
// asks for (default 1200).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/peers/best_loop.h"

int main(int argc, char** argv) {
  long frames = argc > 1 ? atol(argv[1]) : 1200;
  Display* display = XOpenDisplay(nullptr);
  if (!display || !XShmQueryExtension(display)) return 1;
  int screen = DefaultScreen(display);
  if (DisplayWidth(display, screen) != 1920 || DisplayHeight(display, screen) != 1080) {
    fprintf(stderr, "peer_shm: the screen must be 1920 x 1080\n");
    return 1;
  }
  Window root = RootWindow(display, screen);
  XShmSegmentInfo shm = {};
  XImage* image = XShmCreateImage(display, DefaultVisual(display, screen), (unsigned)DefaultDepth(display, screen),
                                  ZPixmap, nullptr, &shm, 1920, 1080);
  if (!image || image->bits_per_pixel != 32) return 1;
  size_t bytes = (size_t)image->bytes_per_line * (size_t)image->height;
  shm.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (shm.shmid < 0) return 1;
  shm.shmaddr = image->data = (char*)shmat(shm.shmid, nullptr, 0);
  shm.readOnly = False;
  XShmAttach(display, &shm);
  XSync(display, False);
  shmctl(shm.shmid, IPC_RMID, nullptr);  // gone with the process, however it ends
  GC gc = XCreateGC(display, root, 0, nullptr);
  memset(image->data, 0, bytes);
  XShmPutImage(display, root, gc, image, 0, 0, 0, 0, 1920, 1080, False);
  XSync(display, False);

  std::vector<uint8_t> frame(640 * 480);
  for (size_t i = 0; i < frame.size(); i++) frame[i] = (uint8_t)((i * 7 + i / 640 * 13) % 251);
  uint32_t colours[256];
  for (int i = 0; i < 256; i++) colours[i] = (uint32_t)i << 16 | (uint32_t)(255 - i) << 8 | 36;
  size_t pitch = (size_t)image->bytes_per_line / 4;
  timespec due;
  clock_gettime(CLOCK_MONOTONIC, &due);
  for (long n = 0; n < frames; n++) {
    colours[n & 255] ^= 0x010101;
    BestLoop(frame.data(), colours, (uint32_t*)image->data, pitch);
    XShmPutImage(display, root, gc, image, 240, 0, 240, 0, 1440, 1080, False);
    XSync(display, False);
    due.tv_nsec += 16666667;
    if (due.tv_nsec >= 1000000000) {
      due.tv_sec++;
      due.tv_nsec -= 1000000000;
    }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr);
  }
  XShmDetach(display, &shm);
  shmdt(shm.shmaddr);
  XCloseDisplay(display);
  return 0;
}
