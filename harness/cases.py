"""What the end-to-end runners share: a failed check, finding the cases of a class, and running
cases one by one with a tally."""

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


def unplaced_cases(cls, *groups):
    """What is wrong with sharing a class's cases out between groups (lists of names a runner
    runs in different settings): a case in no group or in two, a listed name that is no case.
    Empty when every case runs exactly once."""
    cases = case_names(cls)
    listed = [name for group in groups for name in group]
    problems = ["%s is in no group" % name for name in cases if name not in listed]
    problems += ["%s is in %d groups" % (name, listed.count(name))
                 for name in dict.fromkeys(listed) if listed.count(name) > 1]
    problems += ["%s is listed but is no case" % name for name in dict.fromkeys(listed)
                 if name not in cases]
    return problems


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
