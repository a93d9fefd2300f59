// Times a desktop program's start the way a user sees it: from exec to the first frame
// on the X screen that shows anything (the window mapped), to the first frame rich enough
// to be the program's painted view (at least N distinct colours: text and icons, not an
// empty window), and to the last change before the screen stays still.
// Works for any X program, so one run can time two programs by the same method.
//   pendrel_first_frame [--colours N] [--still MS] [--limit MS] -- program args...
// Prints one line of JSON (ms after exec, -1 for what never happened), then ends the
// program's whole process group. Needs DISPLAY (a private Xvfb: nothing else may draw).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

struct Frame {
  std::uint64_t hash = 0;
  std::size_t colours = 0;
};

// Counts distinct colours up to `cap` (a bitmap of all 2^24 colours) and hashes the frame.
Frame read_frame(const XImage* image, std::vector<std::uint64_t>& seen, std::size_t cap) {
  Frame f;
  std::fill(seen.begin(), seen.end(), 0);
  std::uint64_t h = 1469598103934665603ull;
  for (int y = 0; y < image->height; ++y) {
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(image->data + static_cast<std::size_t>(y) * image->bytes_per_line);
    for (int x = 0; x < image->width; ++x) {
      const std::uint32_t px = row[x] & 0xFFFFFFu;
      h = (h ^ px) * 1099511628211ull;
      if (f.colours < cap) {
        std::uint64_t& word = seen[px >> 6];
        const std::uint64_t bit = 1ull << (px & 63);
        if (!(word & bit)) {
          word |= bit;
          ++f.colours;
        }
      }
    }
  }
  f.hash = h;
  return f;
}

// Keeps a changed frame as a PPM named by its time, to look at what the program showed.
void write_frame(const XImage* image, const char* dir, double at, std::size_t colours) {
  char name[512];
  std::snprintf(name, sizeof name, "%s/%06.0f-%zu.ppm", dir, at, colours);
  FILE* out = std::fopen(name, "wb");
  if (!out) return;
  std::fprintf(out, "P6 %d %d 255\n", image->width, image->height);
  std::vector<unsigned char> line(static_cast<std::size_t>(image->width) * 3);
  for (int y = 0; y < image->height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(
        image->data + static_cast<std::size_t>(y) * image->bytes_per_line);
    for (int x = 0; x < image->width; ++x) {
      line[x * 3] = (row[x] >> 16) & 0xFF;
      line[x * 3 + 1] = (row[x] >> 8) & 0xFF;
      line[x * 3 + 2] = row[x] & 0xFF;
    }
    std::fwrite(line.data(), 1, line.size(), out);
  }
  std::fclose(out);
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t colours = 48;
  double still_ms = 3000, limit_ms = 60000;
  const char* dump = nullptr;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--") { ++i; break; }
    if (i + 1 >= argc) break;
    if (a == "--colours") colours = std::strtoul(argv[++i], nullptr, 10);
    else if (a == "--still") still_ms = std::strtod(argv[++i], nullptr);
    else if (a == "--limit") limit_ms = std::strtod(argv[++i], nullptr);
    else if (a == "--dump") dump = argv[++i];
  }
  if (i >= argc) {
    std::fprintf(stderr, "usage: %s [--colours N] [--still MS] [--limit MS] -- program args...\n", argv[0]);
    return 2;
  }
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy || !XShmQueryExtension(dpy)) {
    std::fprintf(stderr, "needs an X display with MIT-SHM\n");
    return 2;
  }
  const int screen = DefaultScreen(dpy);
  const Window root = RootWindow(dpy, screen);
  const int width = DisplayWidth(dpy, screen), height = DisplayHeight(dpy, screen);
  XShmSegmentInfo shm{};
  XImage* image = XShmCreateImage(dpy, DefaultVisual(dpy, screen), DefaultDepth(dpy, screen), ZPixmap,
                                  nullptr, &shm, width, height);
  shm.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * height, IPC_CREAT | 0600);
  shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
  shm.readOnly = False;
  XShmAttach(dpy, &shm);
  shmctl(shm.shmid, IPC_RMID, nullptr);
  std::vector<std::uint64_t> seen((1u << 24) / 64);

  XShmGetImage(dpy, root, image, 0, 0, AllPlanes);
  const Frame empty = read_frame(image, seen, colours);

  const auto t0 = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    execvp(argv[i], argv + i);
    _exit(127);
  }
  setpgid(child, child);

  double first = -1, rich = -1, last_change = -1;
  std::uint64_t last_hash = empty.hash;
  bool exited = false;
  while (ms_since(t0) < limit_ms) {
    XShmGetImage(dpy, root, image, 0, 0, AllPlanes);
    const double now = ms_since(t0);
    const Frame f = read_frame(image, seen, colours);
    if (f.hash != last_hash) {
      last_hash = f.hash;
      last_change = now;
      if (first < 0) first = now;
      if (dump) write_frame(image, dump, now, f.colours);
    }
    if (rich < 0 && f.colours >= colours) rich = now;
    if (rich >= 0 && now - last_change >= still_ms) break;
    if (!exited && waitpid(child, nullptr, WNOHANG) == child) exited = true;
    if (exited) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
  }
  std::printf("{\"first\":%.0f,\"rich\":%.0f,\"settled\":%.0f,\"exited\":%s}\n", first, rich,
              rich >= 0 ? last_change : -1.0, exited ? "true" : "false");
  std::fflush(stdout);
  kill(-child, SIGTERM);
  for (int k = 0; k < 100 && waitpid(child, nullptr, WNOHANG) == 0; ++k)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  kill(-child, SIGKILL);
  waitpid(child, nullptr, 0);
  XShmDetach(dpy, &shm);
  shmdt(shm.shmaddr);
  XCloseDisplay(dpy);
  return 0;
}
