"""What the end-to-end runners share: a failed check, and running cases one by one with a tally."""

import time
import traceback


class Failure(Exception):
    """A check of a case did not hold."""


def expect(cond, message):
    if not cond:
        raise Failure(message)


class Tally:
    """Runs the cases of an object by method name ("case_...") and counts the outcomes."""

    def __init__(self):
        self.passed = 0
        self.failed = 0

    def run(self, cases, name):
        started = time.monotonic()
        try:
            getattr(cases, name)()
            self.passed += 1
            print("PASS %s (%.1f s)" % (name[5:], time.monotonic() - started), flush=True)
        except Failure as e:
            self.failed += 1
            print("FAIL %s: %s" % (name[5:], e), flush=True)
        except Exception:
            self.failed += 1
            print("FAIL %s: unexpected error\n%s" % (name[5:], traceback.format_exc()), flush=True)

    def close(self):
        """Prints the closing line; the exit code for the runner."""
        print("%d passed, %d failed" % (self.passed, self.failed))
        return 1 if self.failed else 0
