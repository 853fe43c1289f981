// The application modules live beside this file.
namespace balcora::app {}
