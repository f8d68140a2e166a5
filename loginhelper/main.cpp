// KovraLoginHelper: started at login, it starts Parvonel unless it is already
// running, and quits.
#include "AppDelegate.h"

int main() {
    kovra::AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    delegate.applicationWillTerminate();
    return 0;
}
