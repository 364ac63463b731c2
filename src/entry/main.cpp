// The program's entry: Linux hands over the arguments already split; AppEntry joins and splits
// them the way the original command line was read.
#include "entry/app_entry.h"

int main(int argc, char** argv) {
    return AppEntry(argc, argv);
}
