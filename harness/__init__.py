"""What the end-to-end tests and the measuring tools share: X sessions (Xvfb, openbox, a Wine
prefix), finding and photographing a window, the reference pictures composed from the asset
files, watching the animation, the window's sizes, running a program and answering its boxes,
waiting for it to end, the page server, and the tally of the runners that are not pytest's.

Imported as the package harness, with the repository's root as the working folder
(python3 -m pytest tests/e2e/windows, python3 -m tools.measure.wine ...)."""
