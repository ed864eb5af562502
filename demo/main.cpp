#include "demo/screens.hpp"
#include "font/fontfiles.hpp"
#include "platform/keyboard/keys.hpp"
#include "platform/screen/graphics.hpp"

// Arguments are ignored; five key waits drive the run: one in text mode,
// one after each demo screen.
int main()
{
    int driver = VGA;
    int mode = VGAHI;

    openfont15("c:\\et3\\");
    openfont24("c:\\et3\\");
    getch();
    initgraph(&driver, &mode, "");
    demoscreens();
    closegraph();
    closefont15();
    return closefont24();
}
