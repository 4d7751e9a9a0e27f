// Carries the shared precompiled header of the QtTest programs.
