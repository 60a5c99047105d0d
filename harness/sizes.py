"""The main window's sizes: the outer size the program asks for, and the client that leaves on
each platform. A window manager's frame leaves another client; the cases read that one off the
frame it draws."""

OUTER = (320, 750)
# Less the frame metrics the native platform uses where the desktop says nothing of its frame
# (no window manager); the web page's canvas is the same.
NATIVE_CLIENT = (304, 711)
# Less Wine's frame metrics.
WINE_CLIENT = (312, 723)
