// The domain rules live one module per area beside this file.
namespace balcora::dominio {}
