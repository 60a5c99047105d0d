/* The floor of what showing the program's pictures costs an X display: a
 * minimal Xlib + MIT-SHM client that opens a window of the program's client
 * size and, ten times a second, puts the rectangles the program's presents
 * name (the output of vl_preview --rects, one line a tick, the cycle over and over)
 * from one shared-memory image, and waits for the server's answer, as the
 * program does. It composes nothing: it is the floor the program's cost is
 * measured against (tools/measure/floor_cpu.py).
 *
 *   vl_floor RECTS_FILE [CLIENT_WIDTH CLIENT_HEIGHT]
 *
 * Ends on the window manager's close request or SIGTERM. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

#define MAX_TICKS 105
#define MAX_RECTS 256

static volatile sig_atomic_t g_stop;

static void on_term(int sig)
{
    (void)sig;
    g_stop = 1;
}

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 4) {
        fprintf(stderr, "usage: vl_floor RECTS_FILE [CLIENT_WIDTH CLIENT_HEIGHT]\n");
        return 2;
    }
    const int width = argc == 4 ? atoi(argv[2]) : 304;
    const int height = argc == 4 ? atoi(argv[3]) : 711;
    static int rects[MAX_TICKS][MAX_RECTS][4];
    static int counts[MAX_TICKS];
    FILE* f = fopen(argv[1], "r");
    if (f == NULL) {
        fprintf(stderr, "vl_floor: cannot read %s\n", argv[1]);
        return 1;
    }
    int ticks = 0;
    char line[65536];
    while (ticks < MAX_TICKS && fgets(line, sizeof line, f) != NULL) {
        char* p = line;
        int used = 0;
        int* r = rects[ticks][0];
        while (counts[ticks] < MAX_RECTS && sscanf(p, "%d %d %d %d%n", &r[0], &r[1], &r[2], &r[3], &used) == 4) {
            p += used;
            r = rects[ticks][++counts[ticks]];
        }
        ++ticks;
    }
    fclose(f);
    if (ticks == 0) {
        fprintf(stderr, "vl_floor: no ticks in %s\n", argv[1]);
        return 1;
    }

    Display* d = XOpenDisplay(NULL);
    if (d == NULL || !XShmQueryExtension(d)) {
        fprintf(stderr, "vl_floor: no display with MIT-SHM\n");
        return 1;
    }
    const int screen = DefaultScreen(d);
    Window w = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, width, height, 0, 0, 0xFFFFFF);
    XStoreName(d, w, "vl_floor");
    Atom wm_delete = XInternAtom(d, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(d, w, &wm_delete, 1);
    XMapWindow(d, w);
    GC gc = XCreateGC(d, w, 0, NULL);
    XShmSegmentInfo shm;
    XImage* img =
        XShmCreateImage(d, DefaultVisual(d, screen), DefaultDepth(d, screen), ZPixmap, NULL, &shm, width, height);
    shm.shmid = shmget(IPC_PRIVATE, (size_t)img->bytes_per_line * height, IPC_CREAT | 0600);
    shm.shmaddr = img->data = shmat(shm.shmid, NULL, 0);
    shm.readOnly = False;
    XShmAttach(d, &shm);
    XSync(d, False);
    shmctl(shm.shmid, IPC_RMID, NULL);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            XPutPixel(img, x, y, (unsigned long)((x * 255 / width) << 16 | (y * 255 / height) << 8 | 0x40));

    signal(SIGTERM, on_term);
    struct timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (int tick = 0; !g_stop; tick = (tick + 1) % ticks) {
        next.tv_nsec += 100000000;
        if (next.tv_nsec >= 1000000000) {
            next.tv_nsec -= 1000000000;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL);
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == ClientMessage && (Atom)e.xclient.data.l[0] == wm_delete)
                g_stop = 1;
        }
        for (int i = 0; i < counts[tick]; ++i) {
            const int* r = rects[tick][i];
            XShmPutImage(d, w, gc, img, r[0], r[1], r[0], r[1], (unsigned)r[2], (unsigned)r[3], False);
        }
        if (counts[tick] > 0)
            XSync(d, False);
    }
    XShmDetach(d, &shm);
    shmdt(shm.shmaddr);
    XCloseDisplay(d);
    return 0;
}
