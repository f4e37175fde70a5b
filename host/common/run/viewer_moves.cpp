/*
 * Turns each of the viewer's actions into one call on the Viewer; any other action returns false
 * and leaves the viewer as it was.
 */
#include "host/common/run/viewer_moves.h"

namespace host {

bool viewer_move(Viewer* viewer, Action action) {
    switch (action) {
        case Action::ViewerPlay: viewer->toggle_play(); break;
        case Action::ViewerBack: viewer->step(-1); break;
        case Action::ViewerForward: viewer->step(1); break;
        case Action::ViewerSkipBack: viewer->skip_seconds(-10); break;
        case Action::ViewerSkipForward: viewer->skip_seconds(10); break;
        case Action::ViewerSlower: viewer->slower(); break;
        case Action::ViewerFaster: viewer->faster(); break;
        case Action::ViewerFirst: viewer->seek(1); break;
        case Action::ViewerLast: viewer->seek(viewer->frames()); break;
        default:
            // The tenths must stand in a row in the enum: three places past ViewerTenth0 becomes
            // seek_tenth(3), and values outside the row are refused.
            if (action < Action::ViewerTenth0 || action > Action::ViewerTenth9) {
                return false;
            }
            viewer->seek_tenth(static_cast<int>(action) - static_cast<int>(Action::ViewerTenth0));
            break;
    }
    return true;
}

}  // namespace host
