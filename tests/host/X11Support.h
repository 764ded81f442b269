#pragma once

// The X11 calls of the tests (X11Support.cpp), declared without Xlib's headers, whose macros
// (None, Bool, Status) clash with JUCE's.

/** Reports each kind of X error once instead of ending the process, as a host does. */
void installXErrorReporter();

/** Copies a rectangle of the screen as opaque ARGB pixels, row by row; false if the screen
    cannot be read. */
bool grabScreenArea (int x, int y, int width, int height, unsigned int* argb);

/** Moves the pointer to a screen position and clicks the left button there through the XTEST
    extension; false without it. */
bool clickScreenAt (int x, int y);

/** The number of viewable top-level windows on the display; -1 without a display. */
int countShownTopLevelWindows();
