"""What the end-to-end runners and the measuring tools share: X sessions (Xvfb, openbox, a Wine
prefix), finding and photographing a window, the reference pictures composed from the asset
files, watching the animation, waiting for a program to end, and running cases with a tally.

Imported as the package tests.e2e.common, with the repository's root as the working folder
(python3 -m tests.e2e.windows.run ...)."""
