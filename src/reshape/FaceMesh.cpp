/*
 * Frees or forgets the arrays of a mesh record, which it owns once a builder has filled them.
 */
#include "reshape/FaceMesh.h"

namespace Orvix {
namespace Reshape {

void FaceMesh::Clear() {
    sourcePoints = nullptr;
    targetPoints = nullptr;
    extraPoints = nullptr;
    pointCount = 0;
    indices = nullptr;
    indexCount = 0;
    reserved[0] = nuvik::Vector2();
    reserved[1] = nuvik::Vector2();
}

void FaceMesh::Release() {
    // Deleting a null array does nothing, so unfilled arrays need no check, and the nulling below
    // makes a second call harmless.
    delete[] sourcePoints;
    delete[] targetPoints;
    delete[] extraPoints;
    delete[] indices;
    sourcePoints = nullptr;
    targetPoints = nullptr;
    extraPoints = nullptr;
    indices = nullptr;
    pointCount = 0;
    indexCount = 0;
}

void FaceMesh::Reset() {
    Release();
    reserved[0] = nuvik::Vector2();
    reserved[1] = nuvik::Vector2();
}

}  // namespace Reshape
}  // namespace Orvix
