"""A failed check, which pytest reports as a failed assertion; and for the runners that are not
pytest's (web, package, reproducible), finding the cases of a class and running them one by one
with a tally."""

import time
import traceback


class Failure(AssertionError):
    """A check of a case did not hold."""


def expect(cond, message):
    if not cond:
        raise Failure(message)


def case_names(cls):
    """The names of a class's cases (its methods named "case_..."), in the order they are written."""
    names = []
    for klass in reversed(cls.__mro__):
        for name, value in vars(klass).items():
            if name.startswith("case_") and callable(value) and name not in names:
                names.append(name)
    return names


class Tally:
    """Runs the cases of an object by method name ("case_...") and counts the outcomes. A group
    names cases that check something other than the program (the test's own reference, say)."""

    def __init__(self):
        self.passed = 0
        self.failed = 0

    def run(self, cases, name, group=None):
        label = ("%s: %s" % (group, name[5:])) if group else name[5:]
        started = time.monotonic()
        try:
            getattr(cases, name)()
            self.passed += 1
            print("PASS %s (%.1f s)" % (label, time.monotonic() - started), flush=True)
        except Failure as e:
            self.failed += 1
            print("FAIL %s: %s" % (label, e), flush=True)
        except Exception:
            self.failed += 1
            print("FAIL %s: unexpected error\n%s" % (label, traceback.format_exc()), flush=True)

    def close(self):
        """Prints the closing line; the exit code for the runner. A run of no case fails."""
        print("%d passed, %d failed" % (self.passed, self.failed))
        if self.passed + self.failed == 0:
            print("no case ran")
            return 1
        return 1 if self.failed else 0
