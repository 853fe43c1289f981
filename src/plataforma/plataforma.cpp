// Linux stand-ins for platform services live beside this file.
namespace balcora::plataforma {}
