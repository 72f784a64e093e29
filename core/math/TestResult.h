#ifndef TARVANE_CORE_MATH_TESTRESULT_H
#define TARVANE_CORE_MATH_TESTRESULT_H

// Outcome of a visibility test of a point or volume against another volume.
enum TestResult
{
    INSIDE = 0,
    INTERSECTING = 1,
    OUTSIDE = 2
};

#endif
