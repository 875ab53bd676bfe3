/*
 * Holds the program-wide mouse constraints and the custom-angle rotation; a new direction goes to
 * the current document, if there is one, and always to the rotation.
 */
#include "tools/mouse_constraints.h"

#include "database/document_record.h"

MouseConstraints mouseConstraints;
CustomAngleMatrix customAngleMatrix;

void setCustomAngleMatrix(double cosine, double sine) {
    customAngleMatrix.direction = {cosine, sine};
    customAngleMatrix.perpendicular = {-sine, cosine};
}

void setCustomConstraintDirection(Point2D direction) {
    if (currentDocument) currentDocument->customDirection = direction;
    setCustomAngleMatrix(direction.x, direction.y);
}
