// The loopback HTTP server of the tests, built into this test program as well.
#include "../httptestserver.cpp"
