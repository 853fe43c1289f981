#pragma once
// Lets go of every key and mouse button that synthesized input holds down on
// an X11 desktop. The X server keeps what X Test pressed on a device of its
// own until a release comes, even after the program that pressed it is gone;
// that device's state is the exact record of what is held, including a press
// sent in the instant before a crash, so it is read from the server and not
// from a list kept here. Only synthesized input is released: keys the user
// holds on the real keyboard are left alone. Nothing happens without a display.
namespace balcora::plataforma {

void soltar_entrada_sintetica_x11();

}  // namespace balcora::plataforma
