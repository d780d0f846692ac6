window.fendaroContentVersion = "1.0.0";
