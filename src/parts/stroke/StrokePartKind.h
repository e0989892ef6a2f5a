#pragma once
// Registration of the stroke part kind ("Stroke") with the part factory.
namespace Orvix {

bool RegisterStrokePartKind();

}  // namespace Orvix
